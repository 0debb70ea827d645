/*
 * Keeps a doubly linked list whose header serves as both end nodes, so linking and unlinking need
 * no special case at either end. newList must run first; findName, contains and enqueue then walk
 * from the head through firstWhere, and enqueue links its node in front of the one found.
 */
#include "sim/exec/library_list.h"

#include <cstring>

namespace sim::exec {

namespace {
// The list header doubles as the head node (at lh_Head) and the tail node
// (at lh_Tail): a node is real while its successor is not null.
abi::Node* headNode(abi::List& list) { return reinterpret_cast<abi::Node*>(&list.lh_Head); }
// Seen as a node, lh_Tail is its null successor and lh_TailPred its predecessor, so inserting
// before it updates the header's link to the last node.
abi::Node* tailNode(abi::List& list) { return reinterpret_cast<abi::Node*>(&list.lh_Tail); }

template <class Visit>
abi::Node* firstWhere(const abi::List& list, Visit matches) {
    // The null test covers a header that is all zero, where lh_Head is null.
    for (abi::Node* node = list.lh_Head; node != nullptr && node->ln_Succ.address() != 0;
         node = node->ln_Succ) {
        if (matches(node)) return node;
    }
    return nullptr;
}

void insertBefore(abi::Node* node, abi::Node* successor) {
    abi::Node* predecessor = successor->ln_Pred;
    node->ln_Succ = successor;
    node->ln_Pred = predecessor;
    predecessor->ln_Succ = node;
    successor->ln_Pred = node;
}
}  // namespace

void newList(abi::List& list) {
    list.lh_Head = tailNode(list);
    list.lh_Tail = nullptr;
    list.lh_TailPred = headNode(list);
    list.lh_Type = abi::NT_LIBRARY;
    list.l_pad = 0;
}

void enqueue(abi::List& list, abi::Node* node) {
    // Into priorities 5, 0, 0 a 3 goes before the first 0; another 0 finds nothing lower and goes
    // before the tail node.
    abi::Node* lower = firstWhere(list, [node](const abi::Node* n) { return n->ln_Pri < node->ln_Pri; });
    insertBefore(node, lower != nullptr ? lower : tailNode(list));
}

// The node must be linked; its own links keep their old values.
void removeNode(abi::Node* node) {
    abi::Node* successor = node->ln_Succ;
    abi::Node* predecessor = node->ln_Pred;
    predecessor->ln_Succ = successor;
    successor->ln_Pred = predecessor;
}

abi::Node* findName(const abi::List& list, const char* name) {
    return firstWhere(list, [name](const abi::Node* n) {
        const char* nodeName = n->ln_Name;
        return nodeName != nullptr && std::strcmp(nodeName, name) == 0;
    });
}

bool contains(const abi::List& list, const abi::Node* node) {
    return firstWhere(list, [node](const abi::Node* n) { return n == node; }) != nullptr;
}

}  // namespace sim::exec
