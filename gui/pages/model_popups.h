#pragma once
// The model's popup pages, made in the interface's popup page selector once the layout is read:
// among them the about page, bound to its action parameter, when the model has that parameter.
class Model;
class PopupPageSelector;

void create_model_popups(Model* model, PopupPageSelector* selector);
