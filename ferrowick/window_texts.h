#pragma once

// Texts of Ferrowick's windows.
inline constexpr const char* kVersionString = "Version 3.5";
// Open reads both kinds of dump file; Save As writes the kind of the filter chosen.
inline constexpr const char* kOpenFileFilter = "Dump Files (*.mid *.syx);;MIDI Files (*.mid);;SysEx Files (*.syx)";
inline constexpr const char* kSaveFileFilter = "MIDI Files (*.mid);;SysEx Files (*.syx)";
inline constexpr const char* kMidiFileFilter = "MIDI Files (*.mid)"; // the two of kSaveFileFilter
inline constexpr const char* kSysexFileFilter = "SysEx Files (*.syx)";
inline constexpr const char* kDefaultExtension = "mid";
inline constexpr const char* kSysexExtension = "syx";
inline constexpr const char* kAboutMenuItem = "&About Ferrowick...";
inline constexpr const char* kSettingsKey = "Local AppWizard-Generated Applications";
inline constexpr const char* kTransmitText = "Transmit";
inline constexpr const char* kStopText = "Stop";
// The status line after the "Ready?" box was cancelled.
inline constexpr const char* kNotSentStatus = "Not sent.";
// In the progress bar while the receive procedure waits for the instrument.
inline constexpr const char* kStartTheDumpHint = "Start the dump on the instrument now";
