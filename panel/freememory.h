#pragma once
// Memory a burst of work (building the pages, the OPC UA address space) allocated and freed
// again, handed back to the system instead of staying resident for the whole run.

namespace FreeMemory {

// Returns the free memory of every heap of the process (any thread).
void handBack();

}
