#pragma once
// What the layout reader asks of the model's lists once the frame stands, kept here because the
// settings never reach the window's pages:
// - BuildSectionCatalogue: the reset, load and save actions get their option lists of the named
//   preset sections (before the reset action's widget is made);
// - CreatePopups: the model's popup pages in the interface's popup page selector, among them the
//   about page, bound to its action parameter, when the model has that parameter. Without a
//   selector it prints "Not creating popups without a host" and makes none.
class Model;
class PopupPageSelector;

void BuildSectionCatalogue(Model* model);
void CreatePopups(Model* model, PopupPageSelector* selector);
inline void create_model_popups(Model* model, PopupPageSelector* selector) { CreatePopups(model, selector); }
