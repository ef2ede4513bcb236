#pragma once
// The reader fixtures (support/reader_fixture.h) with real windows: the main
// frame reacts to what the reader reports.
#include "support/reader_fixture.h"
#include "support/ui_fixture.h"

using ReaderFixture = ReaderFixtureOn<UiFixture>;
using ConnectionFixture = ConnectionFixtureOn<UiFixture>;
