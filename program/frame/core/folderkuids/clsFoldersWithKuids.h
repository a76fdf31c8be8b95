// One asset folder of the folder-to-KUID cache: the folder, the KUID text
// read from its "config.txt" and the asset's display name. The fields are
// filled by whoever adds the record.
#pragma once

#include <string>

namespace frame {

struct clsFoldersWithKuids {
    std::string Key;      // the key it was added under (the KUID text)
    std::string path;     // the asset folder, with a trailing "/"
    std::string Kuid;     // the KUID text as read from the folder
    std::string UserName; // the display name as read from the folder
};

} // namespace frame
