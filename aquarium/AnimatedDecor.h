// Decor whose parts move: its model's part controllers, shared by every object of the model, drive
// players of its own that rewrite its vertex buffer every frame.
#pragma once

#include "aquarium/SceneObject.h"
#include "models/PartPlayerList.h"

class PartControllerSet;

class AnimatedDecor : public SceneObject {
public:
    AnimatedDecor(MeshFrame* model, const D3DXMATRIX* world);
    ~AnimatedDecor() override;

    // The players move their parts in the main device's vertices, copied to the other devices.
    void Update(float dt) override;
    bool IsAnimated() const override { return true; }
    bool AcceptsPass(int) const override { return false; }
    // The constructor's binding again: point sets to the vertex size, the set acquired, the players
    // made anew and started.
    virtual void RebindControllers();
    virtual void RestartPlayers() { players.StartAll(); }

    PartControllerSet* controllers = nullptr;  // one reference held
    PartPlayerList players;

private:
    void ReleaseControllers();
};
