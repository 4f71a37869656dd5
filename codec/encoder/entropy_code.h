#pragma once
// Records shared by the codec's two entropy coders: a code word and a node of a code tree.
#include <cstdint>

struct CodeEntry {
    uint64_t bits = 0;    // right-aligned
    uint64_t length = 0;  // in bits; 0: no code
    // The code one branch further down: 0 for the left, 1 for the right.
    CodeEntry Branch(uint32_t right) const { return CodeEntry{(bits << 1) | right, length + 1}; }
};

struct CodeNode {
    static constexpr int32_t kNone = -1;
    int32_t left = kNone;  // a node without a left child is a leaf
    int32_t right = kNone;
    int32_t symbol = 0;
    CodeEntry code;
    bool hasCode = false;
    bool IsLeaf() const { return left == kNone; }
};

// Walks the tree below root (nodes by index in pool) and hands each leaf its code: the empty
// code at the root, a left branch appends 0, a right branch 1; a root that is itself a leaf gets
// the code 0 of length 1. store(symbol, code) is called once per leaf. stack needs room for one
// entry per node of the pool.
template <class Store>
void assign_codes(CodeNode* pool, int32_t root, int32_t* stack, Store&& store) {
    if (root == CodeNode::kNone) return;
    if (pool[root].IsLeaf()) {
        pool[root].code = CodeEntry{0, 1};
        pool[root].hasCode = true;
        store(pool[root].symbol, pool[root].code);
        return;
    }
    pool[root].code = CodeEntry{};
    int32_t top = 0;
    stack[top++] = root;
    while (top > 0) {
        CodeNode& node = pool[stack[--top]];
        if (node.IsLeaf()) {
            node.hasCode = true;
            store(node.symbol, node.code);
            continue;
        }
        pool[node.right].code = node.code.Branch(1);
        pool[node.left].code = node.code.Branch(0);
        stack[top++] = node.right;
        stack[top++] = node.left;
    }
}
