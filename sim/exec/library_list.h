// exec's library list: a real abi::List of big-endian nodes, so a library
// may unlink itself by rewriting its neighbours' links. Callers hold Forbid.
#pragma once

#include "abi/exec_types.h"

namespace sim::exec {

void newList(abi::List& list);
// Inserts behind every node of the same or higher priority.
void enqueue(abi::List& list, abi::Node* node);
void removeNode(abi::Node* node);
abi::Node* findName(const abi::List& list, const char* name);
bool contains(const abi::List& list, const abi::Node* node);

}  // namespace sim::exec
