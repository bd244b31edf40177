// ferrowick-info FILE.mid: opens a dump file as Ferrowick's Open button does
// and prints what the window then shows: caption, Trackname, Instrument,
// Dump Type and the rows of the events list.

#include <iostream>

#include "ferrowick/DumpDocument.h"
#include "ferrowick/cli/TerminalDumpView.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ferrowick-info FILE.mid\n";
        return 2;
    }
    ferrowick::TerminalDumpView view(std::cout, std::cerr);
    ferrowick::DumpDocument document(view);
    document.updateView(ferrowick::kStateEmpty);
    if (!document.openDumpFile(argv[1]))
        return 1;  // the view has said why
    view.printWindow();
    return std::cout.flush() ? 0 : 1;
}
