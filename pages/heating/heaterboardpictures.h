#pragma once
// Makes the mould heater boards page's pictures (the browse key ":/Asso.png") available;
// the page calls it before building its form. Cheap after the first call.
void initHeaterBoardPictures();
