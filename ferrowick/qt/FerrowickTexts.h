#pragma once

// Texts of Ferrowick's windows.
inline constexpr const char* kVersionString = "Version 3.5";
inline constexpr const char* kOpenFileFilter = "MIDI Files (*.mid)";
inline constexpr const char* kSaveFileFilter = "MIDI Files (*.mid)";
inline constexpr const char* kDefaultExtension = "mid";
inline constexpr const char* kAboutMenuItem = "&About Ferrowick...";
inline constexpr const char* kSettingsKey = "Local AppWizard-Generated Applications";
inline constexpr const char* kTransmitText = "Transmit";
inline constexpr const char* kStopText = "Stop";
// The status line after the "Ready?" box was cancelled.
inline constexpr const char* kNotSentStatus = "Not sent.";
