// The aquarium layer of the application object: the program's identity, the aquarium's main objects
// with their device resources, the frame and render order of the aquarium, tanks loaded by name behind
// a fade to black, the once-a-second work and the settings saved once at exit.
#pragma once

#include "app/SaverApp.h"
#include "aquarium/AquariumCreatures.h"
#include "aquarium/AquariumLighting.h"
#include "aquarium/AquariumTankList.h"
#include "aquarium/PhotoManager.h"
#include "aquarium/TankScene.h"
#include "aquarium/WaterEffects.h"
#include "render/Camera.h"

class AquariumApp : public SaverApp {
public:
    // The tank shown when the chosen one does not load.
    static constexpr const char* kDefaultTank = UserSettings::kDefaultTankName;

    AquariumApp();
    ~AquariumApp() override;

    HRESULT OneTimeSceneInit() override;
    // The shared effect "Shader\Shared.fxo" first: without it the device objects fail (E_FAIL).
    HRESULT InitDeviceObjects() override;
    HRESULT DeleteDeviceObjects() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
    // The saver layer's step, then camera, lighting, creatures, tank, water and photos.
    float FrameMove() override;
    HRESULT Render() override;
    // Runs once: outside Preview every object's state goes into the settings, which are saved.
    void FinalCleanup() override;
    // "<width>x<height>x<bits> FPS:<fps>" of the letterbox and the back buffer.
    void GetFrameStats(char* out, int maxLength) override;
    // Loads the user settings first; the configuration opens full screen.
    HRESULT Create(HINSTANCE instance) override;
    // A configuration start runs as the Program window with the configuration flag set.
    void ParseCommandLine() override;
    // The tank of the settings, or the default tank when it does not load; the tank-loaded flag.
    bool LoadScene(const char* name, int apply) override;
    // The selected tank behind the black screen, then the fade-in.
    void OnFadeOutComplete() override;
    void PeriodicTick(int busy) override;
    void ResetFade() override;

    // One device's frame.
    void RenderScene(int deviceIndex);
    // "Scene\" + name of the program folder; on success the name becomes the settings' tank.
    bool LoadSceneFile(const char* name);
    // After every load: camera, light, lists, water, creatures and photos take the tank.
    void ApplyTankParameters();
    // After a load with the settings applied: the objects take the settings again.
    void ApplyTankSettings();
    // The letterbox of the settings' aspect, and the camera's viewport moved (sliding when animate).
    void ApplyViewportLayout(int animate);
    // The next (+1) or previous (-1) tank, behind a fade.
    void StepTank(int step);

    int IsTankLoaded() const { return m_tankLoaded; }

    int ConfigureStart = 0;

    // The aquarium's main objects, built in this order.
    AquariumTankList tankList;
    AquariumLighting lighting;
    AquariumCreatures creatures;
    TankCamera camera;
    WaterEffects water;
    TankScene scene;
    PhotoManager photos;

protected:
    std::string RunModeText() const override;

    int m_tankLoaded = 0;  // the scene is drawn only while set
    int m_savedOnce = 0;   // the first FinalCleanup ran

private:
    // The translucent entries far to near between the creatures, the nearest without the depth test.
    void DrawTranslucent();
};
