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
// A store loaded from the shipped database (not started); null with the reason in `error`
// when it does not load.
std::shared_ptr<Mivo::DataStore> shippedStore(QString* error);
// The variableName properties of a .ui form (path relative to the source tree), in form
// order; empty when the form cannot be read.
QStringList formBindings(const QString& uiPath);

} // namespace PressconTest
