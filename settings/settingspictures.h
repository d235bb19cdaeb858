#pragma once
// Makes the settings pages' pictures (settings.pictures: ":/Mid.png", the language flags,
// the level badges ":/LevelBadge1.png" to ":/LevelBadge4.png", ":/Bookmark-Explain.png") available; each
// page that shows them calls it before building its form. Cheap after the first call.
void initSettingsPictures();
