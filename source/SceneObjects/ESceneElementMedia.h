// The steps of an element's tick that drive the players it may carry: particle instance, Spine skeleton,
// shader, video, text input and hover sound. Each does nothing for an element without that player.
#pragma once

class ESceneElement;
class HoScene;

namespace ESceneElementMedia {

// Particle instance: kill while hidden or while the scene initialises, else start, pre-emit and step.
void updateParticles(ESceneElement* element);
void updateFadingParticles(ESceneElement* element);
// Gives the element's running particle instance back to the content's free list.
void releaseParticleInstance(ESceneElement* element);
// Spine skeleton: copies position, scale, angle (and, when `full`, flips and forced colour) and advances it.
void placeSpine(ESceneElement* element, bool full, float seconds);
// Shader parameters advance by the seconds.
void advanceShader(ESceneElement* element, float seconds);
// Video: pending seek, play or pause by the active value, loop flag, the end report.
void updateVideo(ESceneElement* element);
// Text input: its own tick; `focus` gives it the focus with the caret shown.
void updateTextInput(ESceneElement* element);
void focusTextInput(ESceneElement* element);
// Hover sound: the volume follows the hover factor while the element owns the sound.
void applyHoverSound(ESceneElement* element);
// Scene pause and resume of the element videos.
void pauseVideos(HoScene* scene);
void resumeVideos(HoScene* scene);

}  // namespace ESceneElementMedia
