// The pooled tag names that the content system looks up most, made once so
// that a lookup hands over a pooled node instead of interning the text again.
// `empty` is the pooled empty text (a node of length 0, not the null handle):
// the name and text that every lookup answers when it finds nothing.
//
// The set is built on first use and lives to the end of the process; the
// pooled-string table is never destroyed, so the handles stay valid while
// other static objects are torn down.
#pragma once

#include "Qor/Tarvik/text/PString.h"

namespace dapplex {

struct TagNames {
    Qor::PString empty{""};

    Qor::PString username{"username"};
    Qor::PString description{"description"};
    Qor::PString kind{"kind"};
    Qor::PString region{"region"};
    Qor::PString kuid{"kuid"};
    Qor::PString kuidTable{"kuid-table"};
    Qor::PString obsoleteTable{"obsolete-table"};
    Qor::PString name{"name"};
    Qor::PString english{"english"};
    Qor::PString stringTable{"string-table"};
    Qor::PString data{"data"};
    Qor::PString mainLanguage{"$main_language"};
    Qor::PString miscNoname{"$misc_noname"};
    Qor::PString miscCustom{"$misc_custom"};
    Qor::PString miscDefault{"$misc_default"};
    Qor::PString mainDescriptionLanguage{"$main_description_language"};
    Qor::PString nwmpNameDefault{"$nwmp_name_default"};
    Qor::PString nwmpProfileDefault{"$nwmp_profile_default"};
    Qor::PString mainDefunctNameLanguage{"$main_defunct_name_language"};
    Qor::PString mainStringtableLanguage{"$main_stringtable_language"};

    Qor::PString license{"license"};
    Qor::PString thumbnail{"thumbnail"};
    Qor::PString author{"author"};
    Qor::PString organisation{"organisation"};
    Qor::PString contactEmail{"contact-email"};
    Qor::PString contactWebsite{"contact-website"};
    Qor::PString assets{"assets"};
    Qor::PString archive{"archive"};
    Qor::PString packageVersion{"package-version"};
    Qor::PString contentsTable{"contents-table"};
    Qor::PString files{"files"};
    Qor::PString compression{"compression"};
    Qor::PString alias{"alias"};
    Qor::PString bridgetrack{"bridgetrack"};
    Qor::PString bogey{"bogey"};
    Qor::PString lzss{"LZSS"};
    Qor::PString dsid{"dsid"};
    Qor::PString folderIcon{"folder-icon"};
    Qor::PString previewMeshKuid{"preview-mesh-kuid"};
    Qor::PString mapKuid{"map-kuid"};
    Qor::PString productCategory{"product-category"};

    QOR_ALLOCATED_CLASS
};

// The one set of the process.
const TagNames& tagNames();

} // namespace dapplex
