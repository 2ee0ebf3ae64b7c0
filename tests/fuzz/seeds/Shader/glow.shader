pshader=data/shaders/glow.hlsl
pshader_gl=data/shaders/glow.frag
vshader=v.hlsl
param float strength = 0.5
param float2 offset = 1, 2
param float4 tint = 1,0.5,0.25,1
param time clock = 2
param random noise = 0, 1
param pointer at
