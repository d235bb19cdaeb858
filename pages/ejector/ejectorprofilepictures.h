#pragma once
// Makes the ejector profile page's pictures (the eight function pictures ":/Normal.png" ...
// ":/PartiallyforwardOscillationStayinfront.png" and the lamps ":/led-red.png",
// ":/led-amber.png", ":/led-green.png") available. Cheap after the first call.
void initEjectorProfilePictures();
