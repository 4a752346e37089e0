// SPDX-License-Identifier: GPL-3.0-or-later
// The online scene (O on the Title): host, join or watch an online game,
// find games on the local network, type a code, an address or a name. Its
// step is online_scene_step (shell/scenes.h); this is what it shows, for the
// runner's state trace. A build without online play has a scene of its own
// that only says so.
#pragma once
#include <string>
#include <vector>

struct OnlineSceneView {
    const char* mode;     // "menu", "field", "list", "joining", or "closed" in a build without online play
    const char* field;    // the open field: "port", "code", "address", "name"; "" none
    std::string text;     // what the field holds
    int phrase;           // an online phrase shown about the last game (OnlinePhrase), -1 none
    int word;             // a refusal in the scene's own words (OnlineMenuWord), -1 none
    std::string line;     // the reason shown: a refusal, why a game ended; "" none
    bool looking = false;             // the list's queries go out
    bool port_mapping = false;        // a game hosted from here asks the router to open its port
    std::vector<std::string> games;   // the games listed: "NAME ADDRESS:PORT SEATS_FREE VERSION"
};
OnlineSceneView online_scene_view();
