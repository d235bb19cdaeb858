/*
 * Holds one index for the whole process: an entry saves the previous one and puts it back when its
 * scope ends.
 */
#include "operatorentry.h"

namespace {

int writingIndex = -1;

}

OperatorEntry::OperatorEntry(int index)
    : m_previous(writingIndex)
{
    writingIndex = index;
}

OperatorEntry::~OperatorEntry()
{
    writingIndex = m_previous;
}

bool OperatorEntry::isWriting(int index)
{
    return index >= 0 && index == writingIndex;
}
