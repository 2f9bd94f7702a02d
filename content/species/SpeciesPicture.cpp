/*
 * Draws species off screen by making real creatures of them and reading the back buffer into an
 * Image. The Render functions work out only places and a camera, and each ends in
 * SpeciesStudio::Draw. Start has to succeed first, since it opens the device and makes the effects
 * and lighting that Draw uses. Draw writes each species to an archive in memory and loads it back,
 * then takes a model without a skin through SwumFish and one with a skin through PoolOf and
 * PosedTidewren. The picture size, effects, lighting and pools stay in State from one picture to
 * the next.
 */
#include "content/species/SpeciesPicture.h"

#include "aquarium/AquariumLighting.h"
#include "aquarium/BodySpine.h"
#include "aquarium/Fish.h"
#include "aquarium/Tidewren.h"
#include "aquarium/SceneObject.h"
#include "content/common/ArchiveBuilder.h"
#include "content/common/HeadlessDevice.h"
#include "content/species/CreatureMesh.h"
#include "content/species/TidewrenModel.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "models/MeshCache.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "models/MeshFrame.h"
#include "platform/d3d9/test_hooks.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"

#include <algorithm>
#include <cmath>
#include <map>

struct SpeciesStudio::State {
    // First, so that it goes last, after everything made on its device.
    HeadlessDevice headless;
    int width = 0, height = 0;
    // Start gives the lighting a pointer into these settings, so they are declared before it and
    // destroyed after it.
    UserSettings settings;
    AquariumLighting lighting;
    EffectFile fishEffect, tidewrenEffect;
    // The pools read back from the tidewrens' sets, by species.
    std::map<int, std::unique_ptr<ANAnimSetList>> pools;
    bool started = false;
};

SpeciesStudio::SpeciesStudio() : m_state(std::make_unique<State>()) {}

SpeciesStudio::~SpeciesStudio()
{
    State& s = *m_state;
    if (s.started) {
        s.pools.clear();
        s.fishEffect.Release();
        s.tidewrenEffect.Release();
        s.lighting.InvalidateDeviceObjects();
        s.lighting.DeleteDeviceObjects();
    }
}

bool SpeciesStudio::Start(const std::string& programFolder, int width, int height, std::string& error)
{
    State& s = *m_state;
    s.width = width;
    s.height = height;
    if (!s.headless.Open(programFolder, width, height, error))
        return false;
    // Set as soon as the device is open, so that a Start which fails further on still has its
    // effects and lighting released by the destructor. When Open fails it stays false and the
    // destructor leaves them alone.
    s.started = true;
    if (!LoadModelEffect(s.fishEffect, "ANFish", false, 0) || !LoadModelEffect(s.tidewrenEffect, "TWren", false, 0)) {
        error = "the fish and tidewren effects do not load";
        return false;
    }
    // The settings' defaults give the first light preset.
    UserSettings* const saved = g_Settings;
    // The global pointer is saved before SetDefaults and put back after it, so the caller's
    // settings are still the current ones whatever the call does to it.
    s.settings.SetDefaults(width, height);
    g_Settings = saved;
    s.lighting.Init(&s.settings.lighting);
    if (FAILED(s.lighting.InitDeviceObjects()) || FAILED(s.lighting.RestoreDeviceObjects(float(width), float(height)))) {
        error = "the lighting has no device objects";
        return false;
    }
    s.lighting.SetDirection(0.35f, -1.f, 0.45f, 1.f);
    return true;
}

namespace {

// The fish after swimming straight on at its cruising speed for the time, from where it must start to
// end at its place.
std::unique_ptr<SceneObject> SwumFish(const SpeciesModel& species, MeshFrame* model, FishAttributes& attributes,
                                      const D3DXMATRIX& place, float seconds)
{
    // Swimming is stepped at a fixed 1/60 s, not in one jump, because the spine's bend builds up
    // from step to step; 1.3 s takes about 78 steps.
    constexpr float kStep = 1.f / 60;
    auto swim = [&](const D3DXMATRIX& start) {
        auto fish = std::make_unique<Fish>(species.id, model, &attributes);
        fish->Reset(&start);
        for (float t = 0; t < seconds; t += kStep) {
            // The time step is static, shared by every spine, so it is set before the update that
            // relies on it.
            BodySpine::SetTimeStep(kStep);
            fish->motion.steering = D3DXVECTOR3(0, 0, 0);
            fish->motion.magnitude = 0;
            fish->motion.Accelerate(0.4f);
            fish->spine.Update(kStep);
            // The spine moves the fish, and its placement is copied to world before the part
            // controllers run. The trial's travel below is read from world too.
            fish->world = fish->spine.placement;
            fish->UpdatePartControllers(kStep);
        }
        // With zero seconds the loop makes no step, and this is then the only update the part
        // controllers get.
        fish->UpdatePartControllers(0);
        return fish;
    };
    // Swum once to see how far it goes, then again from that much further back.
    std::unique_ptr<Fish> trial = swim(place);
    // Only the translation is moved back; the heading stays. If the place is x = 0 and the trial
    // ends at x = 2, the second swim starts at x = -2 and ends at 0. This holds because both swims
    // take the same steps with no steering, so they cover the same distance.
    D3DXMATRIX start = place;
    start._41 -= trial->world._41 - place._41;
    start._42 -= trial->world._42 - place._42;
    start._43 -= trial->world._43 - place._43;
    return swim(start);
}

// The tidewren's pool as the creature manager reads it: each set written as its entry and read back.
std::unique_ptr<ANAnimSetList> PoolOf(const SpeciesModel& species)
{
    // A set that cannot be written or read back is left out without an error here; asking for it
    // by name later makes PosedTidewren return null. The list takes over each set that was read.
    auto pool = std::make_unique<ANAnimSetList>();
    for (const AnimationSetKeys& keys : species.pool) {
        std::unique_ptr<Blob> bytes(WriteAnimationSet(keys));
        auto set = std::make_unique<ANAnimSet>();
        if (bytes && set->ReadFromBlob((keys.name + ".ami").c_str(), DataStream::kMemory, bytes.get()))
            pool->Add(set.release());
    }
    return pool;
}

// The tidewren rigged with its pool, placed, and posed by the set (its pool's first when none is
// named) at the time; null when the pool has no such set.
std::unique_ptr<Tidewren> PosedTidewren(const SpeciesModel& species, MeshFrame* model, FishAttributes& attributes,
                                        ANAnimSetList& pool, const PlacedSpecies& place)
{
    auto tidewren = std::make_unique<Tidewren>(species.id, model, &attributes);
    // The rig comes first, as the controller tested and played below is expected from it.
    tidewren->SetupRig(species.kind, &pool);
    tidewren->Reset(&place.world);
    const ANAnimSet* set = place.set ? pool.FindByName(place.set) : (pool.sets.count ? pool.sets[0] : nullptr);
    if (!set || !tidewren->controller || !tidewren->controller->Play(set->set, 0))
        return nullptr;
    // The qualified name runs SkinnedBody's update even if Tidewren has its own, and one call
    // advances the set by the whole time, unlike the fish's small steps.
    tidewren->SkinnedBody::Update(place.seconds);
    tidewren->UpdateDerived();
    return tidewren;
}

}  // namespace

Image SpeciesStudio::Draw(const std::vector<PlacedSpecies>& placed, const StudioView& view, std::string& error)
{
    State& s = *m_state;
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<FishAttributes>> attributes;
    for (const PlacedSpecies& p : placed) {
        ArchiveBuilder builder;
        // The thumbnail is left empty, since the archive is only read back for its model and
        // attributes.
        if (!BuildSpeciesArchive(p.species->Files(Image()), builder, error))
            return Image();
        std::unique_ptr<Blob> bytes(builder.ToMemory());
        PackFile archive(bytes.get());
        // Numbered by position, so one species placed several times, as in a swim strip, loads
        // under a different name each time.
        const std::string name = "Studio" + std::to_string(objects.size());
        MeshFrame* model = archive.IsOpen() ? g_MeshCache.LoadFromArchive(name.c_str(), &archive) : nullptr;
        if (!model) {
            error = p.species->name + ": the model does not load from its archive";
            return Image();
        }
        // Held by pointer, so the address given to the creature stays good while the vector grows.
        attributes.push_back(std::make_unique<FishAttributes>(p.species->id));
        attributes.back()->Load(&archive);
        if (!model->skin) {
            objects.push_back(SwumFish(*p.species, model, *attributes.back(), p.world, p.seconds));
            objects.back()->SetEffect(&s.fishEffect);
            continue;
        }
        // Read once per species id and kept for later pictures, so models with the same id share
        // the pool of the first one drawn.
        std::unique_ptr<ANAnimSetList>& pool = s.pools[p.species->id];
        if (!pool)
            pool = PoolOf(*p.species);
        std::unique_ptr<Tidewren> tidewren = PosedTidewren(*p.species, model, *attributes.back(), *pool, p);
        if (!tidewren) {
            error = p.species->name + ": the pool has no set " + (p.set ? p.set : "");
            return Image();
        }
        tidewren->SetEffect(&s.tidewrenEffect);
        objects.push_back(std::move(tidewren));
    }

    D3DXMATRIX viewMatrix, orientation, projection;
    // Looking straight down, the picture's up is forward.
    const D3DXVECTOR3 look = view.at - view.eye;
    // An up vector nearly parallel to the look leaves the view matrix without a sideways axis.
    // From 5 units overhead with z off by 0.001, 5 > 0.01 and +z is chosen; RenderSpeciesView's
    // eye, at 0.12 of its distance up, keeps +y.
    const D3DXVECTOR3 up = std::fabs(look.y) > 10 * (std::fabs(look.x) + std::fabs(look.z)) ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
    D3DXMatrixLookAtLH(&viewMatrix, &view.eye, &view.at, &up);
    D3DXMatrixInverse(&orientation, nullptr, &viewMatrix);
    D3DXMatrixPerspectiveFovLH(&projection, view.fieldOfView, float(s.width) / float(s.height), 0.1f, 100.f);
    g_SharedEffect.SetCameraMatrices(viewMatrix, orientation, projection);

    IDirect3DDevice9* d = s.headless.Device();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    s.lighting.DrawBackground();
    // As the creatures are drawn: within the translucent pass, blended by their alpha.
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Depth is written although the creatures are blended, so their own near parts hide the far
    // ones.
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Pixels with alpha of 15 or less out of 255 are dropped before they write depth, so the clear
    // parts of a fin do not hide what is drawn behind them later.
    d->SetRenderState(D3DRS_ALPHAREF, 15);
    for (auto& object : objects)
        object->Draw();
    d->EndScene();

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    // The sizes must agree, because the copy below runs straight through both pixel arrays with
    // one index.
    if (!tw::d3d9::ReadBackBuffer(d, pixels, w, h) || int(w) != s.width || int(h) != s.height) {
        error = "the back buffer could not be read";
        return Image();
    }
    Image picture(s.width, s.height);
    // Alpha left over from blending is replaced by full opacity: 0x80102030 becomes 0xFF102030.
    for (size_t i = 0; i < pixels.size(); ++i)
        picture.Pixels()[i] = D3DXCOLOR(pixels[i] | 0xFF000000u);
    return picture;
}

Image RenderSpeciesRow(SpeciesStudio& studio, const std::vector<const SpeciesModel*>& species, int width, int height,
                       std::string& error)
{
    // Side by side along x, each in a cell as wide as it is long, their middles on one line.
    std::vector<PlacedSpecies> placed;
    float across = 0, tallest = 0;
    std::vector<float> widths;
    for (const SpeciesModel* s : species) {
        const D3DXVECTOR3 size = s->root.box.max - s->root.box.min;
        widths.push_back(std::max(size.z, size.x) * 1.1f);
        across += widths.back();
        tallest = std::max(tallest, size.y);
    }
    // Lengths 2 and 1 give cells of 2.2 and 1.1, so the row starts at -1.65 and the middles fall
    // at -0.55 and 1.1.
    float x = -across / 2;
    for (size_t i = 0; i < species.size(); ++i) {
        const AxisBox& box = species[i]->root.box;
        D3DXMATRIX world;
        // Just short of a quarter turn, which takes +z almost to -x, the picture's left.
        D3DXMatrixRotationY(&world, -1.5f);
        const D3DXVECTOR3 centre = (box.min + box.max) * 0.5f;
        D3DXVECTOR3 turned;
        // The turn is about the model's origin, not the box's middle, so the turned middle is
        // found while world is still a pure rotation and then subtracted.
        D3DXVec3TransformCoord(&turned, &centre, &world);
        world._41 = x + widths[i] / 2 - turned.x;
        world._42 = -turned.y;
        world._43 = -turned.z;
        x += widths[i];
        placed.push_back({species[i], world, 1.3f});
    }
    const float fov = 0.5f, t = std::tan(fov / 2);
    // The nearest distance at which both height and width fit, plus 4 percent. For a row 3.3
    // across and 1 tall in an 800 by 200 picture, height asks for 1.96 and width for 1.62, so the
    // eye stands at about 2.04.
    const float distance = 1.04f * std::max(tallest / 2 / t, across / 2 / (t * float(width) / float(height)));
    return studio.Draw(placed, {D3DXVECTOR3(0, 0, -distance), D3DXVECTOR3(0, 0, 0), fov}, error);
}

Image RenderSwimStrip(SpeciesStudio& studio, const SpeciesModel& species, const std::vector<float>& seconds, int width,
                      int height, std::string& error)
{
    // Heading up the picture, seen from above, one beside the other.
    const AxisBox& box = species.root.box;
    const D3DXVECTOR3 size = box.max - box.min;
    const float spacing = size.x * 1.5f + 0.25f * size.z;
    std::vector<PlacedSpecies> placed;
    for (size_t i = 0; i < seconds.size(); ++i) {
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        // Centred on x = 0: three moments stand at -1, 0 and 1 times the spacing. SwumFish ends
        // each fish at its place, so longer swims do not break the line.
        world._41 = (float(i) - 0.5f * float(seconds.size() - 1)) * spacing;
        placed.push_back({&species, world, seconds[i]});
    }
    const float fov = 0.5f, t = std::tan(fov / 2);
    const float across = spacing * float(seconds.size());
    const float distance = 1.1f * std::max(size.z / 2 / t, across / 2 / (t * float(width) / float(height)));
    return studio.Draw(placed, {D3DXVECTOR3(0, distance, -0.001f), D3DXVECTOR3(0, 0, 0), fov}, error);
}

Image RenderSpeciesView(SpeciesStudio& studio, const SpeciesModel& species, int width, int height, std::string& error)
{
    // Turned to show its right side, the head toward the left and a little toward the viewer; an
    // upright tidewren leans forward as it swims, so that it fills a wide picture.
    const AxisBox& box = species.root.box;
    D3DXMATRIX turn, lean, world;
    D3DXMatrixRotationY(&turn, -1.4f);
    D3DXMatrixRotationZ(&lean, species.kind == 2 ? 1.05f : species.kind == 1 ? 0.8f : 0.f);
    // D3DX multiplies row vectors, so the turn is applied first and the lean then tilts the turned
    // body within the picture plane.
    world = turn * lean;
    const D3DXVECTOR3 centre = (box.min + box.max) * 0.5f;
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &centre, &world);
    world._41 = -placed.x;
    world._42 = -placed.y;
    world._43 = -placed.z;
    // Near enough that every vertex just fits the picture, seen from a little above.
    const float fov = 0.5f, aspect = float(width) / float(height), t = std::tan(fov / 2);
    const auto* vertices = reinterpret_cast<const CreatureVertex*>(species.root.vertices.data());
    const size_t count = species.root.vertices.size() / sizeof(CreatureVertex);
    auto fits = [&](float distance) {
        const D3DXVECTOR3 eye(0, 0.12f * distance, -distance), at(0, 0, 0), up(0, 1, 0);
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        for (size_t k = 0; k < count; ++k) {
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &vertices[k].position, &world);
            D3DXVec3TransformCoord(&p, &p, &view);
            // A point must be in front of the eye and within 95 percent of the half width and 92
            // percent of the half height at its own depth. Vertices are taken at rest, so these
            // margins are the room left for the pose.
            if (p.z <= 0 || std::fabs(p.x) > 0.95f * t * aspect * p.z || std::fabs(p.y) > 0.92f * t * p.z)
                return false;
        }
        return true;
    };
    // Bisection: far moves down to each midpoint that fits and near up to each that does not,
    // starting at 50.05. The camera uses far, the last distance known to fit, and its eye must
    // keep the same form as the one in fits.
    float near = 0.1f, far = 100.f;
    for (int i = 0; i < 40; ++i)
        (fits(0.5f * (near + far)) ? far : near) = 0.5f * (near + far);
    const StudioView view{D3DXVECTOR3(0, 0.12f * far, -far), D3DXVECTOR3(0, 0, 0), fov};
    return studio.Draw({{&species, world, 1.3f}}, view, error);
}

Image RenderPoseRow(SpeciesStudio& studio, const SpeciesModel& species, const std::vector<PoseAt>& poses, int width,
                    int height, std::string& error)
{
    const AxisBox& box = species.root.box;
    const D3DXVECTOR3 size = box.max - box.min;
    const float spacing = std::max(size.z, size.x) * 1.25f;
    std::vector<PlacedSpecies> placed;
    for (size_t i = 0; i < poses.size(); ++i) {
        D3DXMATRIX world;
        D3DXMatrixRotationY(&world, -1.45f);
        world._41 = (float(i) - 0.5f * float(poses.size() - 1)) * spacing;
        // Only the height is centred; sideways, the model's origin stands at the middle of its
        // cell.
        world._42 = -(box.min.y + box.max.y) * 0.5f;
        // The set name is borrowed from poses, which outlives the Draw call.
        placed.push_back({&species, world, float(poses[i].seconds), poses[i].set.c_str()});
    }
    const float fov = 0.5f, across = spacing * float(poses.size());
    const float distance = 1.05f * std::max(size.y / 2 / std::tan(fov / 2), across / 2 / (std::tan(fov / 2) * float(width) / float(height)));
    return studio.Draw(placed, {D3DXVECTOR3(0, 0, -distance), D3DXVECTOR3(0, 0, 0), fov}, error);
}
