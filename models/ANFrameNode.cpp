#include "models/ANFrameNode.h"

#include "models/ANController.h"
#include "models/MeshFrame.h"

#include <strings.h>

ANFrameNode::ANFrameNode() { D3DXMatrixIdentity(&matrix); }

void ANFrameNode::CopyTree(MeshFrame* frame)
{
    Release();
    source = frame;
    if (!frame)
        return;
    matrix = frame->localMatrix;
    if (frame->nextSibling) {
        nextSibling = std::make_unique<ANFrameNode>();
        nextSibling->CopyTree(frame->nextSibling.get());
    }
    if (frame->firstChild) {
        firstChild = std::make_unique<ANFrameNode>();
        firstChild->CopyTree(frame->firstChild.get());
    }
}

void ANFrameNode::RegisterOutputs(ANController* controller)
{
    if (!controller || !source)
        return;
    // Animation sets address the model root as "Scene_Root", whatever the root is called.
    const char* outputName = source->rootFlag ? "Scene_Root" : source->name;
    controller->RegisterOutput(outputName, &matrix, nullptr, nullptr, nullptr, &source->localMatrix);
    if (nextSibling)
        nextSibling->RegisterOutputs(controller);
    if (firstChild)
        firstChild->RegisterOutputs(controller);
}

ANFrameNode* ANFrameNode::FindByName(const char* text)
{
    if (!text)
        return nullptr;
    if (source && source->name && strcasecmp(source->name, text) == 0)
        return this;
    ANFrameNode* found = nextSibling ? nextSibling->FindByName(text) : nullptr;
    return found || !firstChild ? found : firstChild->FindByName(text);
}

void ANFrameNode::Release()
{
    nextSibling.reset();
    firstChild.reset();
}
