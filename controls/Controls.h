#pragma once
// Everything of the control layer in one include.
#include "Application.h"
#include "Box.h"
#include "Button.h"
#include "ContractViolation.h"
#include "Event.h"
#include "Layout.h"
#include "Matrix.h"
#include "PopUpButton.h"
#include "Slider.h"
#include "TextField.h"
#include "View.h"
#include "Window.h"
