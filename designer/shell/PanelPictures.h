// The hidden panel pictures of the main window that the key dialogs draw on.
#pragma once

class TImage;

// W284Panel: the panel front, 128 x 128, with the outlines of the keys whose table
// rectangles lie on it. SubSysBtnImage: the strip of the system keys, 128 x 32.
void DrawPanelPictures(TImage* w284Panel, TImage* subSysBtnImage);
