#pragma once
// Makes the servo pages' pictures (the machine pictures ":/Tavisk_230.png", ":/Tavisk_150.png",
// ":/Tavisk_100.png", ":/Tavisk_50.png", ":/foto_pressa_trasp.png" and ":/Teamviewer.png")
// available. Cheap after the first call.
void initServoPictures();
