-- One step of the Ardour session test, run by ardour7-lua. The test program chooses the step and
-- its arguments through environment variables (ardour7-lua passes no arguments of its own):
--
--   ZENVAR_STEP          create | add-plugins | export-track | resave | set-crossovers
--   ZENVAR_SESSION_DIR   the session folder; ZENVAR_SESSION_NAME its name
--   ZENVAR_TRACK_NAME    what the tracks are called ("Band" makes "Band 1" to "Band 4")
--   ZENVAR_PLUGIN_TYPE   VST3 | LV2;  ZENVAR_PLUGIN_ID  the VST3 class ID or the LV2 URI
--   ZENVAR_TRACK         (export-track, set-crossovers) the track, 1 to 4
--   ZENVAR_EXPORT_DIR, ZENVAR_EXPORT_NAME, ZENVAR_EXPORT_PRESET  (export-track)
--   ZENVAR_CROSSOVERS    (set-crossovers) three normalised values, comma-separated
--
-- Every finding goes to standard output as one line starting with "zenvar|", and the last line of
-- a step that did all its work is "zenvar|done". Errors end the script with an error (exit 1).

local sampleRate = 48000
local trackCount = 4

local function say (...)
	print (table.concat ({ "zenvar", ... }, "|"))
	io.stdout:flush ()
end

local function env (name)
	local value = os.getenv (name)
	assert (value and value ~= "", "missing environment variable " .. name)
	return value
end

local function useDummyBackend ()
	-- Hidden from the list of backends in release builds, but available by name.
	assert (not AudioEngine:set_backend ("None (Dummy)", "", ""):isnil (), "no Dummy backend")
end

local function openSession ()
	useDummyBackend ()
	assert (load_session (env ("ZENVAR_SESSION_DIR"), env ("ZENVAR_SESSION_NAME")), "cannot load the session")
end

local function saveSession ()
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
end

local function tracksInOrder ()
	local tracks = {}
	for route in Session:get_routes ():iter () do
		local track = route:to_track ()
		if not track:isnil () then
			tracks[#tracks + 1] = route
		end
	end
	table.sort (tracks, function (a, b) return a:presentation_info_ptr ():order () < b:presentation_info_ptr ():order () end)
	assert (#tracks == trackCount, "expected " .. trackCount .. " tracks, found " .. #tracks)
	return tracks
end

local function zenvarOf (route)
	local processor = route:nth_plugin (0)
	assert (not processor:isnil (), route:name () .. " holds no plug-in")
	return processor
end

local function pluginType ()
	local name = env ("ZENVAR_PLUGIN_TYPE")
	if name == "VST3" then return ARDOUR.PluginType.VST3 end
	if name == "LV2" then return ARDOUR.PluginType.LV2 end
	error ("unknown plug-in type " .. name)
end

-- The controls Ardour offers for the plug-in's parameters, by label (the format decides whether
-- they are plug-in ports or plug-in properties; Ardour's automation controls cover both).
local function parameterControls (processor)
	local controls = {}
	local automatable = processor:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			controls[control:desc ().label] = control
		end
	end
	return controls
end

-- The plug-in's name and maker, and for each control its label, range and default, as Ardour
-- shows them.
local function reportPlugin (index, processor)
	local plugin = processor:to_insert ():plugin (0)
	say ("plugin", index, plugin:name (), plugin:maker ())
	local controls = parameterControls (processor)
	local labels = {}
	for label, _ in pairs (controls) do labels[#labels + 1] = label end
	table.sort (labels)
	for _, label in ipairs (labels) do
		local desc = controls[label]:desc ()
		say ("parameter", index, label, desc.lower, desc.upper, desc.normal)
	end
end

local function letTheEngineRun (cycles)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (cycles, 10000), "the engine does not run")
end

local steps = {}

function steps.create ()
	useDummyBackend ()
	local dir, name = env ("ZENVAR_SESSION_DIR"), env ("ZENVAR_SESSION_NAME")
	assert (create_session (dir, name, sampleRate), "cannot create the session")
	say ("rate", Session:nominal_sample_rate (), AudioEngine:current_backend_name ())
	local tracks = Session:new_audio_track (2, 2, nil, trackCount, env ("ZENVAR_TRACK_NAME"),
	                                        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert (tracks:size () == trackCount, "cannot create the tracks")
	-- Ardour connects new tracks to the master bus from a thread of its own, which a save right
	-- away can overtake; so the connections are made here and checked.
	local master = Session:master_out ():input ()
	for route in tracks:iter () do
		for channel = 0, 1 do
			local port = route:output ():audio (channel)
			local masterPort = master:audio (channel):name ()
			if not port:connected_to (masterPort) then
				route:output ():connect (port, masterPort, nil)
			end
			assert (port:connected_to (masterPort), route:name () .. " is not connected to " .. masterPort)
		end
	end
	saveSession ()
end

function steps.addPlugins ()
	openSession ()
	-- One instance per track, created in track order: the order decides each instance's band.
	for index, route in ipairs (tracksInOrder ()) do
		local processor = ARDOUR.LuaAPI.new_plugin (Session, env ("ZENVAR_PLUGIN_ID"), pluginType (), "")
		assert (not processor:isnil (), "Ardour cannot create the plug-in")
		assert (route:add_processor_by_index (processor, 0, nil, true) == 0, "cannot add the plug-in to " .. route:name ())
		local playlist = route:to_track ():playlist ()
		for region in playlist:region_list ():iter () do
			say ("track", index, route:name (), playlist:n_regions (), region:length ():samples ())
		end
	end
	for index, route in ipairs (tracksInOrder ()) do
		reportPlugin (index, zenvarOf (route))
	end
	saveSession ()
end

function steps.exportTrack ()
	openSession ()
	local soloed = tracksInOrder ()[tonumber (env ("ZENVAR_TRACK"))]
	soloed:solo_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	-- Solo is a real-time control: it takes effect in a process cycle, which the export must not
	-- overtake.
	letTheEngineRun (16)
	for _, route in ipairs (tracksInOrder ()) do
		assert (route:solo_control ():get_value () == (route:name () == soloed:name () and 1 or 0), "solo did not take effect on " .. route:name ())
	end
	assert (Session:soloing (), "the session does not solo")
	local export = Session:simple_export ()
	assert (export:set_preset (env ("ZENVAR_EXPORT_PRESET")), "no export preset " .. env ("ZENVAR_EXPORT_PRESET"))
	export:set_folder (env ("ZENVAR_EXPORT_DIR"))
	export:set_name (env ("ZENVAR_EXPORT_NAME"))
	assert (export:run_export (), "the export failed")
end

function steps.resave ()
	openSession ()
	letTheEngineRun (16)
	saveSession ()
end

function steps.setCrossovers ()
	openSession ()
	local route = tracksInOrder ()[tonumber (env ("ZENVAR_TRACK"))]
	local controls = parameterControls (zenvarOf (route))
	local index = 1
	for value in string.gmatch (env ("ZENVAR_CROSSOVERS"), "[^,]+") do
		local label = "Crossover Frequency " .. index
		assert (controls[label], "Ardour shows no control labelled " .. label)
		controls[label]:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
		say ("set", label, value)
		index = index + 1
	end
	-- The plug-in takes the values at its next blocks and hands them to its link group.
	letTheEngineRun (64)
	saveSession ()
end

local step = ({ ["create"] = steps.create, ["add-plugins"] = steps.addPlugins, ["export-track"] = steps.exportTrack,
                ["resave"] = steps.resave, ["set-crossovers"] = steps.setCrossovers })[env ("ZENVAR_STEP")]
assert (step, "unknown step " .. env ("ZENVAR_STEP"))
step ()
say ("done")
close_session ()
