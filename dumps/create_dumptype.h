#pragma once

#include <memory>

#include "dumps/BrelkinDumptype.h"
#include "dumps/DumptypeCatalogue.h"

// Which dump type an event list is. Looks at the first event, and for a
// soundbank at the second, never at a byte beyond an event's end. A test that
// needs a byte the event does not have gives UnknownBrelkinDump once the
// maker's identification (byte 1 = 0x31) has been seen.
DumptypeId classifyDump(const EventList& events);

// A new object of the class that classifyDump picks, describing `events`
// (which must outlive it). Never null; the caller owns it.
std::unique_ptr<BrelkinDumptype> createDumptype(const EventList& events);
