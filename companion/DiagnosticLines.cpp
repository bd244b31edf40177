/*
 * Silences std::cerr by taking its buffer away and gives error messages a separate stream that
 * writes to the descriptor directly. The saved buffer pointer is also the state: null means shown,
 * so restoring twice does nothing.
 */
#include "companion/DiagnosticLines.h"

#include <iostream>

#include "diagnostics/DebugChannel.h"

#include <unistd.h>

namespace companion {

DiagnosticLines::DiagnosticLines() : m_diagnostics(std::cerr.rdbuf(nullptr)) {}

DiagnosticLines::~DiagnosticLines()
{
    diagnostics::flushDebug();
    diagnostics::debugChannel().enable(false);
    restoreStandardError();
}

void DiagnosticLines::show()
{
    diagnostics::debugChannel().enable(true);
    restoreStandardError();
}

void DiagnosticLines::restoreStandardError()
{
    if (m_diagnostics != nullptr) {
        std::cerr.rdbuf(m_diagnostics);
        std::cerr.clear();
        m_diagnostics = nullptr;
    }
}

DiagnosticLines::StandardErrorBuffer::int_type DiagnosticLines::StandardErrorBuffer::overflow(int_type c)
{
    // An eof argument carries no byte to write, and not_eof turns it into a value that reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DiagnosticLines::StandardErrorBuffer::xsputn(const char* text, std::streamsize count)
{
    std::streamsize written = 0;
    while (written < count) {
        // write may accept only part of the text, so each round resumes after what has gone out.
        const ssize_t result = ::write(STDERR_FILENO, text + written, static_cast<std::size_t>(count - written));
        if (result <= 0)
            break;
        written += result;
    }
    return written;
}

} // namespace companion
