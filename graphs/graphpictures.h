#pragma once
// Makes the traces page's pictures (":/GraphBackground.png", ":/ZOOM.png") available; the
// page calls it before building its form. Cheap after the first call.
void initGraphPictures();
