// An object's own copy of a model's frame tree, whose matrices its animation controller drives and
// its owner then combines with the parents' (the skinned bodies).
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <memory>

class ANController;
class MeshFrame;

class ANFrameNode {
public:
    D3DXMATRIX matrix;             // starts as the source frame's local matrix
    MeshFrame* source = nullptr;   // the model frame mirrored
    std::unique_ptr<ANFrameNode> nextSibling;
    std::unique_ptr<ANFrameNode> firstChild;

    ANFrameNode();
    ANFrameNode(const ANFrameNode&) = delete;
    ANFrameNode& operator=(const ANFrameNode&) = delete;
    virtual ~ANFrameNode() = default;

    // Mirrors frame, its sibling and child trees.
    void CopyTree(MeshFrame* frame);
    // Registers every node's matrix as the output named after its frame, the model root's as
    // "Scene_Root"; every advance starts a node from its frame's local matrix, so frames that no
    // playing set animates keep their pose. Nothing for a null controller.
    void RegisterOutputs(ANController* controller);
    // The first node (itself, its sibling's subtree, its child's subtree) whose frame is named name,
    // ignoring case; null for none or a null name.
    ANFrameNode* FindByName(const char* text);
    // Deletes the sibling and child trees.
    void Release();
};
