#pragma once
// Makes the alarm pages' pictures (":/Redbackground.png") available; the pages call it before
// building their forms. Cheap after the first call.
void initAlarmPictures();
