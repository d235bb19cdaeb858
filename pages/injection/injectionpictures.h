#pragma once
// Makes the injection pages' pictures available: ":/Dos1.png", ":/injUnit.png",
// ":/Valvekey.png", the animated screw ":/SCREW M.gif", and the clamp pages' arrow
// ":/arrow-down-inverted.png" that the combo boxes draw. Every injection page calls it
// before building its form. Cheap after the first call.
void initInjectionPictures();
