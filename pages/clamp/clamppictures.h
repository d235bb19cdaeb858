#pragma once
// Makes the clamp pages' pictures (":/1.png" ... ":/29.png", ":/Ej01.png" ..., ":/Cross-Head.png",
// ":/Movement-R.png", ":/Movement-L.png", ":/arrow-down-inverted.png", ":/Mid.png") available;
// every clamp page calls it before building its form. Cheap after the first call.
void initClampPictures();
