/*
 * Holds the fixed texts and the channel flag of the dump types in one constant table and builds
 * the numbered names of the soundbanks. The classes in the header ask dumptypeTexts for their row
 * each time, while a soundbank object calls soundbankName once, when it is made. Nothing here
 * changes after the program starts, so the lookups need no lock.
 */
#include "dumps/DumptypeCatalogue.h"

#include <iterator>
#include <cstdio>

namespace {

// One row per DumptypeId, in the order of the enumeration.
// clang-format off
constexpr DumptypeTexts kCatalogue[] = {
    {"", "", "", false},
    {"NO Brelkin Dump",
     "Make sure that the device is ready for SysEx transfer !",
     "Make sure that the device is ready for SysEx reception !",
     false},
    {"UNKNOWN Brelkin Dump",
     "Make sure that the Brelkin device is ready for SysEx transfer !",
     "Make sure that the Brelkin device is ready for SysEx reception !",
     false},
    {"Ombrel Presets",
     "On your Ombrel please press\nSHIFT -> Midi Mode -> UP to dMP -> Enter !",
     "On your Ombrel please press\nSHIFT -> Midi Mode -> UP to Ld -> Enter !",
     false},
    {"Tundrix Presets",
     "On your Tundrix please press\nMidi -> Cursor right to \"BDumpGo\" -> Enter !",
     "On your Tundrix please press\nMidi -> Cursor right to \"BLoadGo\" -> Enter !",
     true},
    {"Fennow Presets",
     "On your Fennow please press\nMidi -> Cursor right to \"BDumpGo\" -> Enter !",
     "On your Fennow please press\nMidi -> Cursor right to \"BLoadGo\" -> Enter !",
     true},
    {"Gralto Presets",
     "On your Gralto please press\nCursor Up + Play -> left Cursor Down to \"Sys Dmp\" -> Enter (encoder Klick) !",
     "On your Gralto please press\nCursor Up + Play -> left Cursor Down to \"Sys Load\" -> Enter (encoder Klick) !",
     false},
    {"Korvel Presets",
     "On your Korvel please press\nMIDI -> Cursor right to \"BDumpGo\" -> Enter!",
     "On your Korvel please press\nMIDI -> Cursor right to \"BLoadGo\" -> Enter!",
     true},
    {"Korvel OS",
     "This feature is not supported !",
     "Turn your Korvel off.\nTurn it on again and after 1 second press button 1, wait for the screen\n"
     "\"Os SysEx Dump required\nwaiting for dump...\" !",
     true},
    {"Halcyra Presets",
     "On your Halcyra please press\nMid -> Sys -> Dmp !",
     "On your Halcyra please press\nMid -> Sys -> Lod !",
     true},
    {"Halcyra OS",
     "On your Halcyra please press\nMid -> Sys -> Sys !",
     "On your Halcyra please press\nMid -> Sys -> OSU !",
     true},
    {"Pirrow Presets",
     "On your Pirrow please press\nMenu -> Midi -> SysEx -> BDump !",
     "On your Pirrow please press\nMenu -> Midi -> SysEx -> BLoad !",
     true},
    {"Pirrow OS",
     "On your Pirrow please press\nMenu -> Midi -> SysEx -> SysEn !",
     "On your Pirrow please press\nMenu -> Midi -> SysEx -> OSUpt\nand wait until display reads \"Ready now for reception\" !",
     true},
    {"Dessim Presets",
     "On your Dessim please press\nMIDI -> Cursor right to \"BDumpGo\" -> Enter!",
     "On your Dessim please press\nMIDI -> Cursor right to \"BLoadGo\" -> Enter!",
     true},
    {"Dessim OS",
     "This feature is not supported !",
     "Turn your Dessim off.\nTurn it on again and after 1 second press button 1, wait for the screen\n"
     "\"Os SysEx Dump required\nwaiting for dump...\" !",
     true},
    // Soundbanks: the name gets its number from the first event.
    {"Korvel Soundbank", "", "", true},
    {"Dessim Soundbank", "", "", true},
    {"Pirrow Soundbank", "", "", true},
};
// clang-format on

static_assert(std::size(kCatalogue) == static_cast<std::size_t>(DumptypeId::PirrowSoundbank) + 1,
              "one catalogue row per dump type");

} // namespace

// The id itself is the row number. The assertion above checks how many rows there are, not their
// order, so a new id needs its row at the same position in both lists. The returned row lives as
// long as the program, and so do the texts its views point to.
const DumptypeTexts& dumptypeTexts(DumptypeId id)
{
    return kCatalogue[static_cast<std::size_t>(id)];
}

// Appends the number to the start of the name that the table holds. Meant for the three soundbank
// ids; the rule for the number depends on which one it is.
std::string soundbankName(DumptypeId id, const EventList& dump)
{
    std::string name(dumptypeTexts(id).name);
    // Byte 4 is the fifth byte, hence the 5.
    if (dump.empty() || dump.front().size() < 5)
        return name;
    // Byte 4 = 0x05 gives bank 5: " Bank 6" for a Pirrow, and 5 / 2 + 1 = 3, so " S03", for the
    // others, where 4 and 5 share a name. The highest value, 63, gives " Bank 64" or " S32".
    const unsigned bank = dump.front()[4] & 0x3F;
    char number[16];
    if (id == DumptypeId::PirrowSoundbank)
        std::snprintf(number, sizeof number, " Bank %u", bank + 1);
    else
        std::snprintf(number, sizeof number, " S%02u", bank / 2 + 1);
    return name + number;
}
