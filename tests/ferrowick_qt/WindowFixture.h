#pragma once

// What the window tests share: the simulated backend with a number of
// ports, a fresh dialog shown offscreen, its controls by identifier, and a
// dump loaded as after Open.

#include <QAbstractItemModel>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/qt/Controller.h"
#include "ports/layer/simulated/SimulatedBackend.h"

class WindowFixture {
protected:
    // The bytes of a dump as they come down the cable.
    static std::vector<std::uint8_t> bytesOf(const EventList& events)
    {
        std::vector<std::uint8_t> bytes;
        for (const midi::event& e : events)
            bytes.insert(bytes.end(), e.begin(), e.end());
        return bytes;
    }

    portlayer::simulated::SimulatedBackend* m_backend = nullptr;
    std::unique_ptr<Controller> m_dialog;

    template <typename T = QWidget>
    T* control(int id)
    {
        return findControl<T>(m_dialog.get(), id);
    }
    bool enabled(int id) { return control(id)->isEnabled(); }
    QAbstractItemModel* rows() { return control<QTreeView>(ferrowick::kEventsList)->model(); }

    void installBackend() { m_backend = &portlayer::simulated::install(); }
    void configurePorts(int inputs, int outputs)
    {
        portlayer::simulated::Setup setup;
        for (int i = 0; i < inputs; ++i)
            setup.inputs.push_back(portlayer::simulated::PortSetup{"Simulated MIDI In " + std::to_string(i + 1)});
        for (int i = 0; i < outputs; ++i)
            setup.outputs.push_back(portlayer::simulated::PortSetup{"Simulated MIDI Out " + std::to_string(i + 1)});
        m_backend->configure(setup);
    }
    void newDialog()
    {
        m_dialog = std::make_unique<Controller>();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void load(const EventList& events)
    {
        ferrowick::DumpDocument& doc = m_dialog->document();
        doc.replaceEvents(EventList(events));
        doc.setTitle("dump.mid");
        doc.updateView(ferrowick::DocumentState::Loaded);
    }
};
