#pragma once
// Marks the variable that the operator's entry on this panel is writing, for the time of
// the write. Value changes made in the GUI thread are reported before the write returns, so
// a page that reacts to a change can tell the operator's entry from a value that came from
// the controller, a recipe or another page's own write:
//
//   {
//       OperatorEntry entry(index);             // the keypad, around its write
//       store->setValueFromRepr(index, ...);
//   }
//   ...
//   if (OperatorEntry::isWriting(index))        // a page, in its change handler
//
// Entries nest; the GUI thread only.
class OperatorEntry {
public:
    explicit OperatorEntry(int index);
    ~OperatorEntry();
    OperatorEntry(const OperatorEntry&) = delete;
    OperatorEntry& operator=(const OperatorEntry&) = delete;

    // True while the operator's entry writes the variable at `index`.
    static bool isWriting(int index);

private:
    int m_previous;
};
