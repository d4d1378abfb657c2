#pragma once
// The two ways a Today input is filled, declared on the types they build
// (TodayInput::fromLocalProviders / fromPresentation and the per-provider
// TodayInputProvider::fromLocal, localWindows, localWallet, localMoney):
//
// - from the local providers: enabled providers only, windows from their
//   window states (a reading whose window rolled over more than 60 s ago is
//   left out), fractions to basis points with halves away from zero, clamped
//   to 0…10000; a stored usage-fetch error counts as an expired sign-in only
//   when the connector-issue classifier says the user must reconnect;
// - from a phone presentation snapshot: every provider, figures unclamped.
//
// Every caller passes provider_data_availability::defaultLocalStalenessHorizon
// (900 s). Pure functions; `now` is never read from the clock here.

#include "shared/mobile/MobilePresentationSnapshot.h"
#include "shared/model/Provider.h"
#include "shared/today/TodayInputModel.h"
