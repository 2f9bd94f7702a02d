// The user's music play list with its player, as the saver layer calls it. The music issue builds it (a
// play list of music files in "Musics.txt", played one after another); until then this interface holds
// exactly what the saver layer calls, without behaviour.
#pragma once

#include "core/UserSettings.h"
#include "render/MediaPlayer.h"

class MusicList : public MediaPlayer {
public:
    // At start-up: the owner window of the player's messages, the list file, the settings' music block.
    void Initialize(HWND, const char*, MusicSettings*) {}
    // On WM_APP_MUSIC_NEXT: the next track plays.
    void PlayNext() {}
    // Before a close-and-relaunch: the next start plays the current track again, resuming at the current
    // position when asked.
    void SavePosition(int) {}
};
