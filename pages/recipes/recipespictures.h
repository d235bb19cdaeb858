#pragma once
// Makes the pictures of the recipes page and the job report sheet (":/Camera.png",
// ":/RecipeBack3.png", ":/logo_bianco.png", ":/usb-remove.png") and the clamp pages' selector
// arrow ":/arrow-down-inverted.png" available. Cheap after the first call.
void initRecipesPictures();
