/*
 * Defines the scene's shared raw pointers, all null at first; they own nothing, so whoever builds
 * the objects destroys them.
 */
#include "presentation/scene.h"

Layer* RootLayer = nullptr;
Layer* LayerGroup[kLayerGroupCount] = {};
Layer* TopGroup = nullptr;
SpriteNode* PictureSprite = nullptr;
Surface* PictureSurface = nullptr;
Surface* CompositionSurface = nullptr;
LayerNode* BlackPlane = nullptr;
LayerNode* WhitePlane = nullptr;
MessagePanel* TheMessagePanel = nullptr;
Surface* SystemPicture = nullptr;
GuiScript* RunningScript = nullptr;
