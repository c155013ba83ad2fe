#pragma once
// A job printed: its options worked out from the job and the printer's defaults, its
// document through the filter chain to the device, the job's pages, state message and
// the printer's PPD copy brought up to date from what jobfilter reported.

#include <pappl/pappl.h>

#include "AppContext.h"

// PAPPL's MIME filter callback for every document format the stages take; data is the
// AppContext.
bool printDocument(pappl_job_t* job, pappl_device_t* device, void* data);

// Raster that PAPPL decodes as it arrives (sent through the application's socket, where
// it is not given its private type first) has no document to give the stages: such a
// job fails, saying so. The page and line callbacks only let PAPPL read it to its end.
bool refuseStreamedRaster(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool ignoreRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool ignoreRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                      const unsigned char* line);
bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
