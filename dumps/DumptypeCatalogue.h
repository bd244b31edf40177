#pragma once

#include <string>
#include <string_view>

#include "dumps/BrelkinDumptype.h"

// The closed family of dump types: three special cases and fifteen instrument
// models and kinds of dump. Each is its own class derived from
// BrelkinDumptype (KorvelPreset, KorvelOS, ...); their texts stand in one
// table in DumptypeCatalogue.cpp.

enum class DumptypeId {
    EmptyDump,          // the list holds no event
    NoBrelkinDump,      // not the maker's SysEx
    UnknownBrelkinDump, // the maker's SysEx of no known model or kind
    OmbrelPreset,
    TundrixPreset,
    FennowPreset,
    GraltoPreset,
    KorvelPreset,
    KorvelOS,
    HalcyraPreset,
    HalcyraOS,
    PirrowPreset,
    PirrowOS,
    DessimPreset,
    DessimOS,
    KorvelSoundbank,
    DessimSoundbank,
    PirrowSoundbank,
};

struct DumptypeTexts {
    std::string_view name; // for soundbanks only the start, see soundbankName
    std::string_view transferPrompt;
    std::string_view receptionPrompt;
    bool hasMidiChannel;
};

const DumptypeTexts& dumptypeTexts(DumptypeId id);

// "Korvel Soundbank S01".."S32", "Dessim Soundbank S01".."S32" or
// "Pirrow Soundbank Bank 1".."64", from bits 0 to 5 of byte 4 of the first
// event of `dump`. Without that byte the name has no number.
std::string soundbankName(DumptypeId id, const EventList& dump);

// A dump type whose name is fixed by its class.
template <DumptypeId Id>
class CatalogueDumptype final : public BrelkinDumptype {
public:
    explicit CatalogueDumptype(const EventList& dump) : BrelkinDumptype(dump) {}
    std::string_view name() const override { return dumptypeTexts(Id).name; }
    std::string_view transferPrompt() const override { return dumptypeTexts(Id).transferPrompt; }
    std::string_view receptionPrompt() const override { return dumptypeTexts(Id).receptionPrompt; }
    bool hasMidiChannel() const override { return dumptypeTexts(Id).hasMidiChannel; }
};

// A soundbank: its name carries the bank number of the first event, read once
// at construction.
template <DumptypeId Id>
class SoundbankDumptype final : public BrelkinDumptype {
public:
    explicit SoundbankDumptype(const EventList& dump) : BrelkinDumptype(dump), m_name(soundbankName(Id, dump)) {}
    std::string_view name() const override { return m_name; }
    std::string_view transferPrompt() const override { return dumptypeTexts(Id).transferPrompt; }
    std::string_view receptionPrompt() const override { return dumptypeTexts(Id).receptionPrompt; }
    bool hasMidiChannel() const override { return dumptypeTexts(Id).hasMidiChannel; }
    bool firstMessageNamesBank() const override { return true; }

private:
    std::string m_name;
};

using EmptyDump = CatalogueDumptype<DumptypeId::EmptyDump>;
using NoBrelkinDump = CatalogueDumptype<DumptypeId::NoBrelkinDump>;
using UnknownBrelkinDump = CatalogueDumptype<DumptypeId::UnknownBrelkinDump>;
using OmbrelPreset = CatalogueDumptype<DumptypeId::OmbrelPreset>;
using TundrixPreset = CatalogueDumptype<DumptypeId::TundrixPreset>;
using FennowPreset = CatalogueDumptype<DumptypeId::FennowPreset>;
using GraltoPreset = CatalogueDumptype<DumptypeId::GraltoPreset>;
using KorvelPreset = CatalogueDumptype<DumptypeId::KorvelPreset>;
using KorvelOS = CatalogueDumptype<DumptypeId::KorvelOS>;
using HalcyraPreset = CatalogueDumptype<DumptypeId::HalcyraPreset>;
using HalcyraOS = CatalogueDumptype<DumptypeId::HalcyraOS>;
using PirrowPreset = CatalogueDumptype<DumptypeId::PirrowPreset>;
using PirrowOS = CatalogueDumptype<DumptypeId::PirrowOS>;
using DessimPreset = CatalogueDumptype<DumptypeId::DessimPreset>;
using DessimOS = CatalogueDumptype<DumptypeId::DessimOS>;
using KorvelSoundbank = SoundbankDumptype<DumptypeId::KorvelSoundbank>;
using DessimSoundbank = SoundbankDumptype<DumptypeId::DessimSoundbank>;
using PirrowSoundbank = SoundbankDumptype<DumptypeId::PirrowSoundbank>;
