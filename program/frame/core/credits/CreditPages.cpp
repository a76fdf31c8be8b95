// The words and pages of the splash window.
#include "frame/core/credits/CreditPages.h"

namespace frame {

namespace {

// A word's position here is the number findCreditWord returns and the order in which words are
// tested, so "credits" wins over any later word. The words must stay lower case, since they are
// compared with lowered text. The 20 in the type must equal the number of entries. Any element
// left out would hold an empty word, and an empty view is found in any text. The texts start with
// markup codes read by the page markup code.
constexpr std::array<CreditPage, 20> kPages = {{
    {"credits",
     "FS18^FBTrue^FC65535^Brantel Dapplex^FS10^FBFalse^FC16777215^ ^A livery editor for the Brantel railway games^ ^"
     "FBTrue^FC8454143^Painting engine^FBFalse^FC16777215^The view and mask crew^ ^"
     "FBTrue^FC8454143^Content system^FBFalse^FC16777215^The tag file and package crew^ ^"
     "FBTrue^FC8454143^Interfaces and artwork^FBFalse^FC16777215^The skin crew^ ^"
     "FBTrue^FC8454143^Testing^FBFalse^FC16777215^Everyone who painted a locomotive twice^ ^"
     "FS12^FC65535^Thank you for painting with us!"},
    {"shunter", "FS12^FC8454016^The shunter says:^FS10^FC16777215^Every train starts with one small push."},
    {"signal", "BC4210752^FS12^FC255^Red means stop,^FC65535^yellow means think,^FC65280^green means paint."},
    {"boiler", "FS11^FC33023^Keep the fire bright^and the paint brighter."},
    {"whistle", "FS14^FBTrue^FC16777215^Toot!^FS10^FBFalse^Two short blasts: the livery is ready."},
    {"coupler",
     "AA^FS10^FC12632256^  ___     ___^ |   |===|   |^ |___|   |___|^  o o     o o^ ^Two cars, one colour scheme."},
    {"ballast", "FS10^FC10526880^Under every rail lies ballast,^under every skin lies a mask."},
    {"gauge", "FS12^FC16777215^Standard gauge,^non-standard colours."},
    {"tender", "FS10^FC8421631^A tender never complains^about the colour of the engine."},
    {"sleeper", "FS10^FC12615680^Sleepers hold the rails apart^and the painters together."},
    {"binary", "AA^FS10^FC65280^0^1^1^0^1^0^0^1^1^1^0^1^0^0^1^0^1^1^0^0"},
    {"quill",
     "FS12^FC16777215^Quill the cartographer^FS10^\"A map of the line is half the journey;^the other half is the timetable.\""},
    {"oswen", "FS12^FC65535^Oswen of the paint shop^FS10^FC16777215^Mix the grey first. Everything goes with grey."},
    {"fenna", "FS12^FC16744576^Fenna, who drives the night mail^FS10^FC16777215^Dark blue hides soot. Remember that."},
    {"larkin", "FS12^FC8454143^Larkin the signal keeper^FS10^FC16777215^Levers up, colours on."},
    {"corvel",
     "AA^FS10^FC16777215^   ______________^  |  ___   ___  |__^  | |___| |___| |  |^  |______________|__|^   (o)(o)  (o)(o)^ ^The Corvel D40, as drawn by hand."},
    {"juniper", "FS12^FC65280^Juniper Halt^FS10^FC16777215^Population: one stationmaster and a cat."},
    {"timetable", "AA^FS10^FC16777215^ 06:10  Brantel Central^ 06:42  Juniper Halt^ 07:15  Corvel Works^ 07:58  End of line"},
    {"livery", "FS12^FC33023^A livery is a promise^FS10^FC16777215^that the train will be seen."},
    {"palette", "FS10^FC255^Red^FC33023^Orange^FC65535^Yellow^FC65280^Green^FC16711680^Blue^FC16711935^Violet"},
}};

} // namespace

// The array is a constant with static storage, so the reference and its string views stay valid
// for the whole program.
const std::array<CreditPage, 20>& creditPages()
{
    return kPages;
}

// The test is a substring search, so surrounding letters don't matter. It follows the page order,
// not the order of the typed text: "boilersignal" gives 2 ("signal"), not 3 ("boiler").
int findCreditWord(std::string_view typedLowered)
{
    for (std::size_t i = 0; i < kPages.size(); ++i)
        if (typedLowered.find(kPages[i].word) != std::string_view::npos)
            return int(i);
    return -1;
}

} // namespace frame
