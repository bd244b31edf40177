"""Interoperability of our SMF files with python3-mido, a common SMF library.

  mido_interop.py ours-to-mido TOOL   a dump written by our writer loads in mido
  mido_interop.py mido-to-ours TOOL   single-track SysEx files written by mido open here
  mido_interop.py packets TOOL        SysEx stored as packets (F0 without F7, then F7
                                      continuations) reads as mido's packets joined

TOOL is smf_interop_tool (see smf_interop_tool.cpp), after the program that
runs it in a cross build (wine64).
"""

import math
import subprocess
import sys
import tempfile
from pathlib import Path

import mido

META_NAMES = {0x03: "track_name", 0x04: "instrument_name", 0x7F: "sequencer_specific"}


def run_tool(tool, command, path):
    # `tool` is the program, after the emulator that runs it if any.
    result = subprocess.run([*tool, command, str(path)], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(tool)} {command} failed ({result.returncode}): {result.stderr}")
    lines = [line.split() for line in result.stdout.splitlines()]
    division = next(int(fields[1]) for fields in lines if fields[0] == "division")
    tracks = next((int(fields[1]) for fields in lines if fields[0] == "tracks"), None)
    metas = [(int(f[1]), bytes.fromhex(f[2] if len(f) > 2 else "")) for f in lines if f[0] == "meta"]
    events = [(int(f[1]), bytes.fromhex(f[2])) for f in lines if f[0] == "event"]
    return division, tracks, metas, events


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)


def ours_to_mido(tool, folder):
    path = folder / "ours.mid"
    division, _, metas, events = run_tool(tool, "write", path)
    midi = mido.MidiFile(str(path))
    check(midi.type == 0, f"type {midi.type}")
    check(midi.ticks_per_beat == division, f"division {midi.ticks_per_beat}")
    check(len(midi.tracks) == 1, f"{len(midi.tracks)} tracks")
    track = midi.tracks[0]

    found_metas = [m for m in track if m.is_meta and m.type != "end_of_track"]
    check(len(found_metas) == len(metas), f"meta events {found_metas}")
    for message, (meta_type, data) in zip(found_metas, metas):
        check(message.type == META_NAMES[meta_type], f"meta {message}")
        check(message.time == 0, f"meta delta {message.time}")
        if meta_type == 0x7F:
            check(bytes(message.data) == data, "sequencer-specific data")
        else:
            check(message.name.encode("latin-1") == data, f"meta text {message.name!r}")

    sysexes = [m for m in track if m.type == "sysex"]
    check(len(sysexes) == len(events), f"{len(sysexes)} SysEx of {len(events)}")
    bytes_per_tick = 3125 // (2 * division)
    previous_size = 0
    for index, (message, (pause, data)) in enumerate(zip(sysexes, events)):
        check(bytes([0xF0]) + bytes(message.data) + bytes([0xF7]) == data, f"SysEx {index} differs")
        # The pause at the default tempo, plus the cable time of the event before.
        expected = 2 * division * pause + math.ceil(previous_size / bytes_per_tick)
        check(message.time == expected, f"SysEx {index}: delta {message.time}, expected {expected}")
        previous_size = len(data)
    check(track[-1].type == "end_of_track", "end of track last")
    check(track[-1].time == math.ceil(previous_size / bytes_per_tick), "end of track after the cable time")


def sysex_of(size, seed):
    return [(seed + i * 3) & 0x7F for i in range(size - 2)]


# (SysEx size, delta ticks, pause our reader must give) for each division;
# B = 3125 // (2 * division) byte times per tick, one second = 2 * division ticks.
FOREIGN_FILES = {
    # B = 65: a 100-byte event needs 1 tick, a 300-byte one 4.
    24: [(100, 48, 1), (300, 2 * 48 + 1, 2), (20, 3, 0), (4000, 5 * 48 + 1, 5)],
    # B = 16
    96: [(100, 192, 1), (300, 192 + 6, 1), (20, 0, 0), (131078, 192 * 10, 9)],
    # B = 3: files from sequencers with the common 480 ticks
    480: [(100, 960, 1), (300, 960 * 2 + 33, 2), (20, 5, 0), (50, 960 * 3, 2)],
}


def mido_to_ours(tool, folder):
    for division, table in FOREIGN_FILES.items():
        path = folder / f"foreign_{division}.mid"
        midi = mido.MidiFile(type=0, ticks_per_beat=division)
        track = mido.MidiTrack()
        midi.tracks.append(track)
        metas = [
            mido.MetaMessage("track_name", name="Foreign dump"),
            mido.MetaMessage("set_tempo", tempo=500000),
            mido.MetaMessage("time_signature", numerator=4, denominator=4),
        ]
        track.extend(metas)
        expected_events = []
        for seed, (size, delta, pause) in enumerate(table):
            data = sysex_of(size, seed)
            track.append(mido.Message("sysex", data=data, time=delta))
            expected_events.append((pause, bytes([0xF0] + data + [0xF7])))
        midi.save(str(path))

        found_division, tracks, found_metas, events = run_tool(tool, "read", path)
        check(found_division == division and tracks == 1, f"division {found_division}, tracks {tracks}")
        expected_metas = [(0x03, b"Foreign dump"), (0x51, bytes([0x07, 0xA1, 0x20])), (0x58, bytes([4, 2, 24, 8]))]
        check(found_metas == expected_metas, f"division {division}: meta events {found_metas}")
        check(len(events) == len(expected_events), f"division {division}: {len(events)} events")
        for index, (found, expected) in enumerate(zip(events, expected_events)):
            check(found[1] == expected[1], f"division {division}: event {index} bytes differ")
            check(found[0] == expected[0], f"division {division}: event {index} pause {found[0]}, expected {expected[0]}")


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(groups))


# (message size, packet size, pause): arecordmidi writes 256-byte packets
# from VirMIDI, aplaymidi's pieces are 2,840 bytes; 0 stores the message whole.
PACKED_MESSAGES = [(10, 256, 2), (300, 256, 0), (2840 * 2 + 5, 2840, 1), (40, 0, 3), (65536, 256, 0), (257, 256, 1)]


def packets_to_ours(tool, folder):
    division = 96
    bytes_per_tick = 3125 // (2 * division)
    track = bytearray()
    expected_pauses = []
    groups = []  # how many of mido's SysEx messages make each of ours
    previous_size = 0
    for seed, (size, packet, pause) in enumerate(PACKED_MESSAGES):
        rest = bytes(sysex_of(size, seed)) + b"\xf7"
        pieces = [rest] if packet == 0 else [rest[i:i + packet] for i in range(0, len(rest), packet)]
        delta = 2 * division * pause + math.ceil(previous_size / bytes_per_tick)
        for index, piece in enumerate(pieces):
            status = b"\xf0" if index == 0 else b"\xf7"
            track += variable_length(delta if index == 0 else 1) + status + variable_length(len(piece)) + piece
        groups.append(len(pieces))
        expected_pauses.append(pause)
        previous_size = 1 + len(pieces[-1])
    track += b"\x00\xff\x2f\x00"
    path = folder / "packets.mid"
    head = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
    head += division.to_bytes(2, "big") + b"MTrk" + len(track).to_bytes(4, "big")
    path.write_bytes(head + bytes(track))

    packets = [m for m in mido.MidiFile(str(path)).tracks[0] if m.type == "sysex"]
    check(len(packets) == sum(groups), f"mido read {len(packets)} packets")
    joined = []
    for count in groups:
        data = b"".join(bytes(m.data) for m in packets[:count])
        packets = packets[count:]
        joined.append(b"\xf0" + data + b"\xf7")

    _, _, _, events = run_tool(tool, "read", path)
    check(len(events) == len(joined), f"{len(events)} messages read, {len(joined)} stored")
    for index, ((pause, found), expected, expected_pause) in enumerate(zip(events, joined, expected_pauses)):
        check(found == expected, f"message {index}: {len(found)} bytes differ from mido's {len(expected)}")
        check(pause == expected_pause, f"message {index}: pause {pause}, expected {expected_pause}")


def main():
    directions = {"ours-to-mido": ours_to_mido, "mido-to-ours": mido_to_ours, "packets": packets_to_ours}
    if len(sys.argv) < 3 or sys.argv[1] not in directions:
        raise SystemExit(__doc__)
    with tempfile.TemporaryDirectory(prefix="smf_interop_") as folder:
        directions[sys.argv[1]](sys.argv[2:], Path(folder))
    print("ok")


if __name__ == "__main__":
    main()
