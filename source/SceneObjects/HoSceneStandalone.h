// A scene played on its own, without a content pack: what a content does for its one scene when it loads
// it, enters it and runs its logic ticks. For the toolkit, the tests and the benchmarks.
#pragma once

#include <string>

class ESceneElement;
class HoScene;

// Whether the scene file folder/name (compiled form first, then the text form, then the template of that
// name) can be read whole; otherwise `error` gets the reason.
bool checkSceneFile(const char* folder, const char* name, std::string* error);
// Whether one of the files checkSceneFile would read exists (a file, not a folder), without reading it.
bool sceneFileExists(const char* folder, const char* name);

// A scene of the class its name asks for, named `name`, reading from `folder`, as a location that holds
// its own resources; not loaded yet.
HoScene* makeSceneOnItsOwn(const char* folder, const char* name);
// Loads it as a lazy scene's first use does (script, scene file, links, initialisation, script passes),
// sets it up as a content sets up its loaded scenes, then enters it.
void enterSceneOnItsOwn(HoScene* scene);

// One 10 ms logic tick: the track pass, the busy count started again, the script passes, the update.
void tickSceneOnItsOwn(HoScene* scene);

// The element a click at the game point reaches: the first visible element of the depth-sorted element
// list (the front) whose hit test takes the point; null when none.
ESceneElement* topElementAt(HoScene* scene, float x, float y);
