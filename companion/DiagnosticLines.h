#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace companion {

// The MIDI classes write diagnostic lines ("MIM_LONGDATA:", ...) to the
// debug channel. In a terminal they break up the status and progress lines,
// so the companions switch it on only for --verbose (and silence std::cerr
// until then), and write their own messages to standard error through a
// stream of their own.
class DiagnosticLines {
public:
    // From now until show() or this object's end, std::cerr writes nothing
    // and the debug channel is off. The end writes what is still queued.
    DiagnosticLines();
    ~DiagnosticLines();
    DiagnosticLines(const DiagnosticLines&) = delete;
    DiagnosticLines& operator=(const DiagnosticLines&) = delete;

    // The program's own error messages: standard error, always.
    std::ostream& errors() { return m_errors; }

    // --verbose was given: the diagnostic lines show from now on (the debug
    // channel is on).
    void show();
    bool shown() const { return m_diagnostics == nullptr; }

private:
    void restoreStandardError();

    // Writes straight to file descriptor 2.
    class StandardErrorBuffer : public std::streambuf {
    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
    };

    StandardErrorBuffer m_buffer;
    std::ostream m_errors{&m_buffer};
    std::streambuf* m_diagnostics = nullptr; // std::cerr's own, while silenced
};

} // namespace companion
