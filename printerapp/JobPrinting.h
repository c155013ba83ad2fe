#pragma once
// A job printed: its options worked out from the job and the printer's defaults, its
// document through the filter chain to the device, the job's pages, state message and
// the printer's PPD copy brought up to date from what jobfilter reported.

#include <pappl/pappl.h>

#include "AppContext.h"

// PAPPL's MIME filter callback for every document format the stages take; data is the
// AppContext.
bool printDocument(pappl_job_t* job, pappl_device_t* device, void* data);

// PWG and Apple raster reach a driver only through PAPPL's raster callbacks. The job's
// spooled document is what the stages take, so the whole job is printed when it starts
// and the pages PAPPL decodes after it are dropped.
bool printRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool ignoreRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool ignoreRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                      const unsigned char* line);
bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// The context the raster callbacks reach through the printer's driver data.
void setRasterContext(AppContext* context);
