/*
 * Compiles the DropDownBase bodies once for the row and key types listed here.
 */
#include "gui/controls/drop_down.h"

#include "gui/controls/drop_down_impl.h"
#include "gui/controls/option_list.h"
#include "gui/controls/tree_box.h"

template class DropDownBase<SimpleOption, int>;
template class DropDownBase<TreeNode, int>;
template class DropDownBase<TreeNode, NavigablePage*>;
