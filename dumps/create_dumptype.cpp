#include "dumps/create_dumptype.h"

#include <optional>

#include "midi/byte_rules.h"

namespace {

constexpr std::uint8_t kSoundbankMarker = 0x0D; // byte 2 of a soundbank's first message
constexpr std::uint8_t kOperatingSystemBit = 0x10;
constexpr std::uint8_t kBankBits = 0x3F;

// The three kinds of dump of the models that have several.
struct ModelKinds {
    DumptypeId operatingSystem;
    DumptypeId presets;
};

// Byte 3 of the first message: models with a single kind of dump.
std::optional<DumptypeId> singleKindModel(std::uint8_t model)
{
    switch (model) {
    case 0x55: return DumptypeId::OmbrelPreset;
    case 0x56: return DumptypeId::TundrixPreset;
    case 0x57: return DumptypeId::FennowPreset;
    case 0x58: return DumptypeId::GraltoPreset;
    default: return std::nullopt;
    }
}

// Byte 3 of the first message: models with an operating system and presets.
std::optional<ModelKinds> severalKindModel(std::uint8_t model)
{
    switch (model) {
    case 0x38: return ModelKinds{DumptypeId::DessimOS, DumptypeId::DessimPreset};
    case 0x59: return ModelKinds{DumptypeId::KorvelOS, DumptypeId::KorvelPreset};
    case 0x64: return ModelKinds{DumptypeId::HalcyraOS, DumptypeId::HalcyraPreset};
    case 0x66: return ModelKinds{DumptypeId::PirrowOS, DumptypeId::PirrowPreset};
    default: return std::nullopt;
    }
}

// Byte 3 of the second message of a soundbank dump.
std::optional<DumptypeId> soundbankModel(std::uint8_t model)
{
    switch (model) {
    case 0x59: return DumptypeId::KorvelSoundbank;
    case 0x38: return DumptypeId::DessimSoundbank;
    case 0x66: return DumptypeId::PirrowSoundbank;
    default: return std::nullopt;
    }
}

} // namespace

DumptypeId classifyDump(const EventList& events)
{
    if (events.empty())
        return DumptypeId::EmptyDump;
    const midi::event& first = events[0];
    if (first.size() < 2 || first[1] != midi::kBrelkinMakerId)
        return DumptypeId::NoBrelkinDump;
    // From here on it is the maker's data: a byte that a test needs and the
    // message lacks makes it one of no known kind.
    if (first.size() < 4)
        return DumptypeId::UnknownBrelkinDump;

    if (const auto single = singleKindModel(first[3]))
        return *single;
    if (const auto kinds = severalKindModel(first[3])) {
        if (first.size() < 5)
            return DumptypeId::UnknownBrelkinDump;
        if (first[4] & kOperatingSystemBit)
            return kinds->operatingSystem;
        if ((first[4] & kBankBits) == 0)
            return kinds->presets;
    }

    // A soundbank names its bank in byte 4 of the first message, so that byte
    // must be there too.
    if (first[2] == kSoundbankMarker && first.size() >= 5 && events.size() >= 2 && events[1].size() >= 4) {
        if (const auto soundbank = soundbankModel(events[1][3]))
            return *soundbank;
    }
    return DumptypeId::UnknownBrelkinDump;
}

std::unique_ptr<BrelkinDumptype> createDumptype(const EventList& events)
{
    switch (classifyDump(events)) {
    case DumptypeId::EmptyDump: return std::make_unique<EmptyDump>(events);
    case DumptypeId::NoBrelkinDump: return std::make_unique<NoBrelkinDump>(events);
    case DumptypeId::UnknownBrelkinDump: return std::make_unique<UnknownBrelkinDump>(events);
    case DumptypeId::OmbrelPreset: return std::make_unique<OmbrelPreset>(events);
    case DumptypeId::TundrixPreset: return std::make_unique<TundrixPreset>(events);
    case DumptypeId::FennowPreset: return std::make_unique<FennowPreset>(events);
    case DumptypeId::GraltoPreset: return std::make_unique<GraltoPreset>(events);
    case DumptypeId::KorvelPreset: return std::make_unique<KorvelPreset>(events);
    case DumptypeId::KorvelOS: return std::make_unique<KorvelOS>(events);
    case DumptypeId::HalcyraPreset: return std::make_unique<HalcyraPreset>(events);
    case DumptypeId::HalcyraOS: return std::make_unique<HalcyraOS>(events);
    case DumptypeId::PirrowPreset: return std::make_unique<PirrowPreset>(events);
    case DumptypeId::PirrowOS: return std::make_unique<PirrowOS>(events);
    case DumptypeId::DessimPreset: return std::make_unique<DessimPreset>(events);
    case DumptypeId::DessimOS: return std::make_unique<DessimOS>(events);
    case DumptypeId::KorvelSoundbank: return std::make_unique<KorvelSoundbank>(events);
    case DumptypeId::DessimSoundbank: return std::make_unique<DessimSoundbank>(events);
    case DumptypeId::PirrowSoundbank: return std::make_unique<PirrowSoundbank>(events);
    }
    return std::make_unique<UnknownBrelkinDump>(events);
}
