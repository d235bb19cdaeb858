// Benchmark (not a test): 6000 bound labels on 80 hidden pages over 2000 variables. Times
// the binding, single value changes (each reaches only its own widgets), a full redisplay
// (Label::ds2ui) and a change of the default units. The reference is a plain QLabel given
// the same number of texts. Prints BENCH|<figure>|<measured>|<goal>|<reference> lines.
#include "mivo/widgets/defaultstore.h"
#include "mivo/widgets/label.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <memory>
#include <vector>

// Runs one timed phase after another on a single store and one set of labels, so each phase starts
// from the state the previous one left. Binding comes first, then 20,000 single changes, a
// redisplay and a switch from mm to inches. The plain label is timed last and writes as many texts
// with two decimals.
int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int variables = 2000, pages = 80, perPage = 75;
    std::string db = "var Dummy int\nvar V{0..1999} int dec=2 unit=mm\n";
    auto store = Mivo::DataStore::fromText(db, "bench.cfg");
    store->start();
    Mivo::Widgets::setDefaultDataStore(store);

    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QWidget>> owners;
    std::vector<Mivo::Widgets::Label*> labels;
    for (int p = 0; p < pages; ++p) {
        owners.push_back(std::make_unique<QWidget>());
        for (int i = 0; i < perPage; ++i) {
            auto* l = new Mivo::Widgets::Label(owners.back().get());
            // 80 * 75 = 6000 labels wrap round 2000 variables, so each variable has three labels,
            // on different pages.
            l->setVariableName("V" + std::to_string((p * perPage + i) % variables));
            labels.push_back(l);
        }
    }
    // Includes creating the pages and labels, not only binding them.
    const double bindMs = t.nsecsElapsed() / 1e6;

    const int changes = 20000;
    t.restart();
    for (int k = 0; k < changes; ++k)
        store->setValue(1 + (k * 7919) % variables, k);
    const double changeUs = t.nsecsElapsed() / 1e3 / changes;

    t.restart();
    labels.front()->ds2ui();
    const double redisplayMs = t.nsecsElapsed() / 1e6;

    t.restart();
    Mivo::DisplayUnitManager::SetDefaultDisplayUnit(1, "in");
    const double unitsMs = t.nsecsElapsed() / 1e6;

    QLabel plain;
    t.restart();
    for (int k = 0; k < changes; ++k)
        plain.setText(QString::number(k / 100.0, 'f', 2));
    const double plainUs = t.nsecsElapsed() / 1e3 / changes;

    std::printf("widgets %zu, variables %d\n", labels.size(), variables);
    std::printf("bind all:            %8.2f ms\n", bindMs);
    std::printf("one value change:    %8.2f us (mean of %d)\n", changeUs, changes);
    std::printf("ds2ui (all widgets): %8.2f ms\n", redisplayMs);
    std::printf("unit change (all):   %8.2f ms\n", unitsMs);
    std::printf("BENCH|widget dispatch: one value change (6,000 bound labels, 2,000 variables)|%.2f us|-|plain QLabel::setText: %.2f us\n",
                changeUs, plainUs);
    std::printf("BENCH|widget dispatch: redisplay of all 6,000 widgets|%.1f ms|-|-\n", redisplayMs);
    std::printf("BENCH|widget dispatch: bind 6,000 widgets|%.1f ms|-|-\n", bindMs);
    // The pages delete their child labels here, while the store and the application still exist;
    // the pointers in labels are dangling afterwards.
    owners.clear();
    Mivo::Widgets::clearDefaultDataStore();
    return 0;
}
