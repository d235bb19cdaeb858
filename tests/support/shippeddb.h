#pragma once
// The shipped variable database as the build assembles it, and the variables a designer
// form binds: for tests that check the two agree.
#include <QString>
#include <QStringList>

#include <memory>

namespace Mivo {
class DataStore;
}

namespace PressconTest {

// The fragments of resources/dbcfg in file-name order, joined; empty when one cannot be read.
QString shippedDbText();
// The shipped variables (every fragment after the connection's) behind a connection to the
// test's controller (@PLC_HOST@/@PLC_PORT@ for the page harness); empty when a fragment
// cannot be read.
QString shippedDbForTestController();
// A store loaded from the shipped database (not started); null with the reason in `error`
// when it does not load.
std::shared_ptr<Mivo::DataStore> shippedStore(QString* error);
// A page fixture: a connection to the test's controller (@PLC_HOST@/@PLC_PORT@), `head`
// (variables other fragments declare), then the named shipped fragments in order; empty
// when a fragment cannot be read.
QString fragmentFixture(const QStringList& fragments, const QString& head = QString());
// The variableName properties of a .ui form (path relative to the source tree), in form
// order; empty when the form cannot be read.
QStringList formBindings(const QString& uiPath);

} // namespace PressconTest
